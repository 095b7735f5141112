// A census of the heap for the call soak, loaded with LD_PRELOAD: every
// malloc's call stack is kept with the block, and heap_census_dump(path)
// writes the live bytes and blocks per stack, so two dumps taken some calls
// apart show which stacks hold what the heap grew by
// (scripts/heap_census_diff.py). With HEAP_CENSUS_GRAPH set the dump also
// lists every live block with the words in it that point into the heap, for
// finding blocks nothing points to any more.
//
//   HEAP_CENSUS_EXE=call_soak LD_PRELOAD=libheap_census.so CALL_SOAK_CENSUS=DIR call_soak --calls 40
//
// A program that cannot call the dump itself (the GUI program) is asked
// through a FIFO: with HEAP_CENSUS_FIFO set, every line written to it is a
// path a dump is written to.
//
// Only the program named by HEAP_CENSUS_EXE is counted (the peers it starts
// are not: the preload is taken out of its environment). The hooks allocate
// nothing from the heap themselves: their tables are mapped memory.

#include <errno.h>
#include <fcntl.h>
#include <execinfo.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

constexpr int kDepth = 28;
constexpr int kSkip = 2;  // the hook and its caller's frame in this file
constexpr size_t kBlockSlots = size_t{1} << 22;
constexpr size_t kStackSlots = size_t{1} << 19;

struct Block {
  uintptr_t ptr;
  uint32_t size;
  uint32_t stack;
};
struct Stack {
  uint64_t hash;
  uint32_t depth;
  void* frames[kDepth];
};

Block* g_blocks;        // open addressing on the block's address
Stack* g_stacks;        // by id, from 1
uint32_t* g_stackSlot;  // open addressing on the stack's hash: id or 0
uint32_t g_stackCount;
bool g_active;
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
// Set while a hook runs on this thread: what it allocates itself (the
// unwinder, the dump's stdio) is not counted.
thread_local bool t_inHook;

void* Map(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

size_t Home(uintptr_t p) { return Mix(p) & (kBlockSlots - 1); }

uint32_t StackId(void** frames, int depth) {
  uint64_t h = static_cast<uint64_t>(depth);
  for (int i = 0; i < depth; ++i) h = Mix(h ^ reinterpret_cast<uintptr_t>(frames[i]));
  for (size_t s = h & (kStackSlots - 1);; s = (s + 1) & (kStackSlots - 1)) {
    uint32_t id = g_stackSlot[s];
    if (id == 0) {
      if (g_stackCount + 1 >= kStackSlots / 2) return 0;  // full: counted under stack 0
      id = ++g_stackCount;
      g_stacks[id].hash = h;
      g_stacks[id].depth = static_cast<uint32_t>(depth);
      memcpy(g_stacks[id].frames, frames, sizeof(void*) * depth);
      g_stackSlot[s] = id;
      return id;
    }
    const Stack& e = g_stacks[id];
    if (e.hash == h && e.depth == static_cast<uint32_t>(depth) &&
        memcmp(e.frames, frames, sizeof(void*) * depth) == 0)
      return id;
  }
}

void Insert(uintptr_t p, size_t size, uint32_t stack) {
  for (size_t s = Home(p);; s = (s + 1) & (kBlockSlots - 1)) {
    if (g_blocks[s].ptr == 0 || g_blocks[s].ptr == p) {
      g_blocks[s] = {p, static_cast<uint32_t>(size), stack};
      return;
    }
  }
}

// Linear probing's deletion: later entries of the run move up into the hole.
void Erase(uintptr_t p) {
  size_t s = Home(p);
  for (;; s = (s + 1) & (kBlockSlots - 1)) {
    if (g_blocks[s].ptr == 0) return;
    if (g_blocks[s].ptr == p) break;
  }
  size_t hole = s;
  for (size_t j = (s + 1) & (kBlockSlots - 1); g_blocks[j].ptr != 0; j = (j + 1) & (kBlockSlots - 1)) {
    const size_t home = Home(g_blocks[j].ptr);
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (!stays) {
      g_blocks[hole] = g_blocks[j];
      hole = j;
    }
  }
  g_blocks[hole] = {0, 0, 0};
}

void Track(void* p, size_t size) {
  if (!p || !g_active || t_inHook) return;
  t_inHook = true;
  void* frames[kDepth + kSkip];
  const int n = backtrace(frames, kDepth + kSkip);
  pthread_mutex_lock(&g_lock);
  Insert(reinterpret_cast<uintptr_t>(p), size, StackId(frames + kSkip, n > kSkip ? n - kSkip : 0));
  pthread_mutex_unlock(&g_lock);
  t_inHook = false;
}

void Untrack(void* p) {
  if (!p || !g_active || t_inHook) return;
  pthread_mutex_lock(&g_lock);
  Erase(reinterpret_cast<uintptr_t>(p));
  pthread_mutex_unlock(&g_lock);
}

extern "C" void heap_census_dump(const char* path);

// One dump per line read; the FIFO is opened again after each writer.
void* ReadDumpRequests(void* fifo) {
  t_inHook = true;
  char path[4096];
  for (;;) {
    const int fd = open(static_cast<const char*>(fifo), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    size_t used = 0;
    for (;;) {
      const ssize_t got = read(fd, path + used, sizeof path - 1 - used);
      if (got <= 0) break;
      used += static_cast<size_t>(got);
      char* end;
      while ((end = static_cast<char*>(memchr(path, '\n', used)))) {
        *end = '\0';
        heap_census_dump(path);
        used -= static_cast<size_t>(end + 1 - path);
        memmove(path, end + 1, used);
      }
      if (used == sizeof path - 1) used = 0;
    }
    close(fd);
  }
}

__attribute__((constructor)) void Start() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  exe[n > 0 ? n : 0] = '\0';
  const char* wanted = getenv("HEAP_CENSUS_EXE");
  if (wanted && !strstr(exe, wanted)) return;
  unsetenv("LD_PRELOAD");
  t_inHook = true;
  void* warm[4];
  backtrace(warm, 4);  // loads the unwinder, which allocates, before counting starts
  g_blocks = static_cast<Block*>(Map(sizeof(Block) * kBlockSlots));
  g_stacks = static_cast<Stack*>(Map(sizeof(Stack) * (kStackSlots / 2 + 1)));
  g_stackSlot = static_cast<uint32_t*>(Map(sizeof(uint32_t) * kStackSlots));
  t_inHook = false;
  g_active = g_blocks && g_stacks && g_stackSlot;
  if (g_active && getenv("HEAP_CENSUS_FIFO")) {
    static char fifo[4096];
    snprintf(fifo, sizeof fifo, "%s", getenv("HEAP_CENSUS_FIFO"));
    pthread_t reader;
    if (pthread_create(&reader, nullptr, ReadDumpRequests, fifo) == 0) pthread_detach(reader);
  }
}

void WriteGraph(FILE* f) {
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (size_t s = 0; s < kBlockSlots; ++s) {
    if (!g_blocks[s].ptr) continue;
    if (g_blocks[s].ptr < low) low = g_blocks[s].ptr;
    if (g_blocks[s].ptr + g_blocks[s].size > high) high = g_blocks[s].ptr + g_blocks[s].size;
  }
  for (size_t s = 0; s < kBlockSlots; ++s) {
    const Block& b = g_blocks[s];
    if (!b.ptr) continue;
    fprintf(f, "B %lx %u %u", static_cast<unsigned long>(b.ptr), b.size, b.stack);
    const uintptr_t* words = reinterpret_cast<const uintptr_t*>(b.ptr);
    for (size_t i = 0; i < b.size / sizeof(uintptr_t); ++i) {
      if (words[i] >= low && words[i] < high) fprintf(f, " %lx", static_cast<unsigned long>(words[i]));
    }
    fputc('\n', f);
  }
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Track(p, n);
  return p;
}
void free(void* p) {
  Untrack(p);
  __libc_free(p);
}
void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  Track(p, count * size);
  return p;
}
void* realloc(void* old, size_t n) {
  void* p = __libc_realloc(old, n);
  if (p || n == 0) Untrack(old);
  Track(p, n);
  return p;
}
void* memalign(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  Track(p, n);
  return p;
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
void* valloc(size_t n) { return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  if (!p) return ENOMEM;
  Track(p, n);
  *out = p;
  return 0;
}

// "S bytes blocks stack-id frame..." per stack with live blocks, the graph
// when asked for, then the process's maps ("M ...") to name the frames by.
// Every thread that allocates waits while it writes.
void heap_census_dump(const char* path) {
  if (!g_active) return;
  const bool was = t_inHook;
  t_inHook = true;
  pthread_mutex_lock(&g_lock);
  const size_t n = g_stackCount + 1;
  auto* bytes = static_cast<uint64_t*>(Map(sizeof(uint64_t) * n));
  auto* counts = static_cast<uint32_t*>(Map(sizeof(uint32_t) * n));
  FILE* f = bytes && counts ? fopen(path, "w") : nullptr;
  if (f) {
    for (size_t s = 0; s < kBlockSlots; ++s) {
      if (!g_blocks[s].ptr) continue;
      bytes[g_blocks[s].stack] += g_blocks[s].size;
      ++counts[g_blocks[s].stack];
    }
    for (uint32_t id = 0; id < n; ++id) {
      if (!counts[id]) continue;
      fprintf(f, "S %llu %u %u", static_cast<unsigned long long>(bytes[id]), counts[id], id);
      for (uint32_t i = 0; id && i < g_stacks[id].depth; ++i) fprintf(f, " %p", g_stacks[id].frames[i]);
      fputc('\n', f);
    }
    if (getenv("HEAP_CENSUS_GRAPH")) WriteGraph(f);
    if (FILE* maps = fopen("/proc/self/maps", "r")) {
      char line[1024];
      while (fgets(line, sizeof line, maps)) fprintf(f, "M %s", line);
      fclose(maps);
    }
    fclose(f);
  }
  if (bytes) munmap(bytes, sizeof(uint64_t) * n);
  if (counts) munmap(counts, sizeof(uint32_t) * n);
  pthread_mutex_unlock(&g_lock);
  t_inHook = was;
}

}  // extern "C"
