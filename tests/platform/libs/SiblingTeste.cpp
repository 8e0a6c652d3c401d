// Export used by the binder's tests.
extern "C" __attribute__((visibility("default"))) int DLL_Soma(int a, int b) {
    return a + b;
}
