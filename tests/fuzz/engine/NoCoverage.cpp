// What instrumented code calls and no runtime library has.

/// For the programs that run during the build. yx3d-fuzz has its own, which takes the place of this one.
extern "C" void __wrap___sanitizer_cov_trace_pc() {}

extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
