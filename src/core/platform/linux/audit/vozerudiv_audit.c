/* The library-load filter: an rtld-audit module (LD_AUDIT) that refuses the
 * libraries named in VOZERUDIV_EXCLUDE_LIBS (lower-case file names joined by
 * "/", which no file name holds), whatever folder or letter case a load
 * names them with. The dynamic loader asks it before it looks a library up:
 * dlopen by path or name, the libraries a dlopened one needs, LD_PRELOAD.
 * The list is copied when the loader starts the module, so that the program
 * may drop the variable for the programs it starts. */
#define _GNU_SOURCE
#include <ctype.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>

enum { kListBytes = 8192 };
static char excluded[kListBytes];

unsigned int la_version(unsigned int version) {
  const char* list = getenv("VOZERUDIV_EXCLUDE_LIBS");
  if (list != NULL && strlen(list) < sizeof excluded) strcpy(excluded, list);
  return version < LAV_CURRENT ? version : LAV_CURRENT;
}

static int Listed(const char* name) {
  const char* base = strrchr(name, '/');
  base = base != NULL ? base + 1 : name;
  const size_t length = strlen(base);
  for (const char* entry = excluded; *entry != '\0';) {
    const char* end = strchr(entry, '/');
    const size_t size = end != NULL ? (size_t)(end - entry) : strlen(entry);
    if (size == length) {
      size_t i = 0;
      while (i < size && tolower((unsigned char)base[i]) == (unsigned char)entry[i]) ++i;
      if (i == size) return 1;
    }
    if (end == NULL) break;
    entry = end + 1;
  }
  return 0;
}

char* la_objsearch(const char* name, uintptr_t* cookie, unsigned int flag) {
  (void)cookie;
  if (flag == LA_SER_ORIG && excluded[0] != '\0' && Listed(name)) return NULL;
  return (char*)name;
}
