// A shared object that the module-path tests load from a folder of their own.
extern "C" int vozerudiv_module_path_probe() { return 42; }
