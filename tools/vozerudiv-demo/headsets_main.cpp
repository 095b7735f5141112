// The headsets' part of the demonstration (see demo_part.h): --headsets,
// through the program's HID telephony layer, with no engine.

#include <boost/shared_ptr.hpp>

#include "brisolutils/logging.h"
#include "headsets.h"
#include "log_folder.h"

int main(int argc, char** argv) {
  boost::shared_ptr<brisol::Logging> logging = brisol::Logging::Instance();
  logging->EnableFileOutput(demo::LogFolder().wstring(), L"vozerudiv-demo", "VozeRudiv engine demonstration");
  const int status = demo::WatchHeadsetsFromCommandLine(argc, argv);
  logging->Close();
  return status;
}
