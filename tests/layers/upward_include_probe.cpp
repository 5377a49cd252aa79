// One translation unit of a library's layer that includes MORVI_PROBE_HEADER; built by the
// tests in tests/layers/CMakeLists.txt, which expect an upward include to fail.
#include MORVI_PROBE_HEADER
