// SPDX-License-Identifier: GPL-3.0-or-later
// A library that calls itself libmpv of client API QUORVI_FAKE_API_MAJOR.109 and has nothing
// else of it, for the loader's test: built as one of libmpv.so.1 (another major version
// is not used, whatever functions it has) and as one of API 2 without any of the functions.
extern "C" __attribute__((visibility("default"))) unsigned long mpv_client_api_version() {
  return (static_cast<unsigned long>(QUORVI_FAKE_API_MAJOR) << 16) | 109UL;
}
