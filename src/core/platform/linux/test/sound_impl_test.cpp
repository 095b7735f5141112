/*
 * Loads wave files put together byte by byte through wave::SoundImpl and compares the outcome with
 * tables of expected results. One test takes well-formed or merely unusual files and checks the
 * parsed format and samples; the other takes damaged ones and checks the message, code and file
 * name in the thrown WaveException. Each row is written to disk in a temporary folder at a path
 * the next row reuses, and SCOPED_TRACE names the row when a check fails.
 */
#include "platform/linux/audio/sound_impl.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "platform/wave_exception.h"
#include "support/temp_dir.h"
#include "wave_bytes.h"

namespace {

namespace fs = boost::filesystem;
using namespace testwave;

// Caps the process's address space a little above what it uses, so that taking memory for a size a
// file merely declares fails loudly instead of passing unnoticed on a machine that overcommits.
class AddressSpaceCap {
 public:
  AddressSpaceCap() {
    getrlimit(RLIMIT_AS, &saved_);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit capped = saved_;
    // The first field of statm is the program's total size in pages, so pages times page size is
    // the address space in use now. The 512 MiB on top leaves room for ordinary work, while a
    // buffer of nearly 4 GiB, as one row declares, can't be had.
    capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
    // A limit that is already tighter stays as it is. Only the soft limit is lowered, so the
    // destructor can raise it again without privileges.
    if (saved_.rlim_cur == RLIM_INFINITY || capped.rlim_cur < saved_.rlim_cur) {
      setrlimit(RLIMIT_AS, &capped);
    }
  }
  ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

 private:
  rlimit saved_{};
};

const Format kMono8{1, 1, 8000, 8};
// Two channels of 16 bits make 2 * 16 / 8 = 4 bytes a frame, and 22050 * 4 = 88200 bytes a second,
// the figures the rows below expect.
const Format kStereo16{1, 2, 22050, 16};
// These strings build on constants above them, so the order of the declarations matters: they are
// initialised from top to bottom.
const std::string kFmt = Chunk("fmt ", FmtBody(kStereo16));
const std::string kSamples = Ramp(64);
const std::string kData = Chunk("data", kSamples);

// One file and what must come out of it. The rows give the format as tag, channels, rate, bytes
// per second, block align, bits and extra size.
struct Loads {
  const char* name;
  std::string file;
  wave::WaveFormat format;
  std::string samples;
};

TEST(SoundImplTest, LoadsTheFormatAndTheWholeDataChunk) {
  const std::vector<Loads> cases = {
      {"8-bit mono, 16-byte fmt", SimpleWave(kMono8, Ramp(9)), {1, 1, 8000, 8000, 1, 8, 0}, Ramp(9)},
      {"16-bit stereo, 16-byte fmt", Riff(kFmt + kData), {1, 2, 22050, 88200, 4, 16, 0}, kSamples},
      {"fmt with extra bytes: their count is kept, the bytes are not",
       Riff(Chunk("fmt ", FmtBody(kStereo16, std::string("\x11\x22\x33\x44", 4))) + kData),
       {1, 2, 22050, 88200, 4, 16, 4},
       kSamples},
      {"odd-sized unknown chunks before fmt and before data",
       Riff(Chunk("LIST", "abc") + kFmt + Chunk("fact", "xyzzy") + kData), {1, 2, 22050, 88200, 4, 16, 0},
       kSamples},
      {"odd-sized data", SimpleWave(kMono8, Ramp(7)), {1, 1, 8000, 8000, 1, 8, 0}, Ramp(7)},
      {"RIFF size beyond the file, as streaming writers leave it", Riff(kFmt + kData, 0xFFFFFFFFu),
       {1, 2, 22050, 88200, 4, 16, 0}, kSamples},
      {"any form type", Chunk("RIFF", "AVI " + kFmt + kData), {1, 2, 22050, 88200, 4, 16, 0}, kSamples},
  };
  testsupport::TempDir dir;
  for (const Loads& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.Path() / "sound.wav";
    WriteFile(path, c.file);
    const wave::SoundImpl sound(brisol::Utf8ToWide(path.string()));
    const wave::WaveFormat& f = sound.Format();
    EXPECT_EQ(f.formatTag, c.format.formatTag);
    EXPECT_EQ(f.channels, c.format.channels);
    EXPECT_EQ(f.samplesPerSec, c.format.samplesPerSec);
    EXPECT_EQ(f.avgBytesPerSec, c.format.avgBytesPerSec);
    EXPECT_EQ(f.blockAlign, c.format.blockAlign);
    EXPECT_EQ(f.bitsPerSample, c.format.bitsPerSample);
    EXPECT_EQ(f.extraSize, c.format.extraSize);
    // The whole vector is compared, so a pad byte taken for a sample would show: Ramp(7) fills 8
    // bytes in the file but must load as 7.
    EXPECT_EQ(sound.Samples(), Bytes(c.samples));
  }
}

struct Refuses {
  const char* name;
  std::string file;
  std::string message;
  std::optional<int> code;  // nothing: the error carries no code
};

// Where a read comes up short, the expected code is the number of bytes that were there: 10 of the
// 16 of a fmt body, or 60 of the 1000 declared samples.
TEST(SoundImplTest, RefusesDamagedFilesWithoutTakingWhatTheyDeclare) {
  // A data chunk that the file ends inside of, in a RIFF chunk that declares it whole.
  auto cutShort = [](uint32_t declared, std::size_t present) {
    // The RIFF size counts "WAVE" (4), the fmt chunk (24), the data header (8) and the declared
    // samples: 1036 for 1000. The sum is made in 64 bits and clamped, since 0xFFFFFFF0 + 36 would
    // wrap to 20 in 32 bits.
    return Riff(kFmt + "data" + Le32(declared) + Ramp(present),
                uint32_t(std::min<uint64_t>(4 + kFmt.size() + 8 + uint64_t(declared), 0xFFFFFFFFu)));
  };
  const std::vector<Refuses> cases = {
      {"no file", "", "Can't mmioOpen", ENOENT},
      {"empty file", "", "Can't mmioDescend into RIFF chunk", 1},
      {"not RIFF", "This is a text file, not a sound at all.\n", "Can't mmioDescend into RIFF chunk", 1},
      {"RIFF too short for its form type", "RIFF" + Le32(2) + "WA", "Can't mmioDescend into RIFF chunk", 2},
      {"no fmt", Riff(kData), "Can't mmioDescend into fmt chunk", 1},
      {"fmt cut short", Riff("fmt " + Le32(16) + FmtBody(kMono8).substr(0, 10)), "Can't mmioRead wave format", 10},
      {"no data", Riff(kFmt), "Can't mmioDescend into data chunk", 1},
      {"data before fmt: the walk goes forward only", Riff(kData + kFmt), "Can't mmioDescend into data chunk", 1},
      {"fmt larger than the file", Riff(Chunk("fmt ", FmtBody(kStereo16), 0x7FFFFFF0u) + kData),
       "Can't mmioDescend into data chunk", 1},
      {"unknown chunk larger than the file", Riff(kFmt + Chunk("junk", "x", 0xFFFFFF00u) + kData),
       "Can't mmioDescend into data chunk", 1},
      {"empty data", Riff(kFmt + Chunk("data", "")), "Data chunk size is 0", std::nullopt},
      {"data cut short", cutShort(1000, 60), "Can't mmioRead wave data", 60},
      {"data larger than any file", cutShort(0xFFFFFFF0u, 60), "Can't mmioRead wave data", 60},
  };
  testsupport::TempDir dir;
  // Declared after the folder, so the old limit is back before the folder is cleaned up.
  AddressSpaceCap cap;
  for (const Refuses& c : cases) {
    SCOPED_TRACE(c.name);
    // The name is not ASCII: it must reach the file system and the error as UTF-8.
    const fs::path path = dir.Path() / "kl\xC3\xA4ng.wav";
    fs::remove(path);
    // The expected message doubles as the switch: the row that expects opening to fail gets no
    // file at all.
    if (c.message != "Can't mmioOpen") {
      WriteFile(path, c.file);
    }
    try {
      wave::SoundImpl sound(brisol::Utf8ToWide(path.string()));
      ADD_FAILURE() << "loaded";
    } catch (const wave::WaveException& e) {
      EXPECT_EQ(e.what(), c.message);
      const int* code = boost::get_error_info<mdl::err_code>(e);
      // A missing code becomes nullopt, so the "empty data" row fails if the error does carry one.
      EXPECT_EQ(code ? std::optional<int>(*code) : std::nullopt, c.code);
      const std::string* file = boost::get_error_info<wave::err_source_filename>(e);
      // ASSERT, because the pointer is dereferenced next.
      ASSERT_TRUE(file);
      EXPECT_EQ(*file, path.string());
      EXPECT_TRUE(boost::get_error_info<mdl::err_line>(e));
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "took memory for a size the file only declares";
    }
  }
}

}  // namespace
