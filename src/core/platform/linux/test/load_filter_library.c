/* A library that does nothing: what the load filter tests load. */
int vrfilter_present(void) { return 1; }
