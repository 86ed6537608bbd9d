# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands of the README. Both install what is missing first (scripts/setup).
#   make run [FILE=song.mp3]   build and start Quorvi, optionally on a file
#   make test                  build and run every test, then again under ASan+UBSan (a test
#                              that fails runs once more when the CPU is back: scripts/ctest-once-more)
#   make install [PREFIX=/usr/local] [DESTDIR=]   build and install (cmake --install)
#   make package               build the Debian package quorvi_<version>_<arch>.deb here
# The builds' settings are the configure presets of CMakePresets.json (program, tests, sanitizers).

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX    ?= /usr/local
DESTDIR   ?=

.PHONY: run test build install package test-main test-asan bench format clean setup setup-test setup-package setup-bench

setup:
	@scripts/setup

setup-test:
	@scripts/setup --test

setup-package:
	@scripts/setup --package

# The program alone needs no test frameworks, so `make run` works with what `scripts/setup`
# installs without --test.
build: setup
	cmake --preset program -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvi

run: build
	./$(BUILD_DIR)/quorvi $(if $(FILE),"$(FILE)")

install: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvi_install_files
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# CPack installs into its own staging folder under /usr and runs dpkg-shlibdeps on the program.
package: setup-package build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvi_install_files
	cpack --config $(BUILD_DIR)/CPackConfig.cmake -B $(BUILD_DIR)/package
	cp $(BUILD_DIR)/package/quorvi_*.deb .

test: setup-test
	$(MAKE) --no-print-directory test-main
	$(MAKE) --no-print-directory test-asan

test-main:
	cmake --preset tests -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)
	scripts/ctest-once-more $(BUILD_DIR) -j $(JOBS)

test-asan:
	cmake --preset sanitizers -B $(ASAN_DIR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	scripts/ctest-once-more $(ASAN_DIR) -j $(JOBS) -LE 'window|package'

setup-bench:
	@scripts/setup --bench

bench: setup-bench
	cmake --preset tests -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
