// A stand-in texture plugin library: only the function whose address views are created with.
extern "C" __attribute__((visibility("default"))) void QuelmPluginCApiSetTexture(void*, void*) {}
