# Two commands for a newcomer:
#   make run   builds the program and starts the demo in a window, in ~/.local/share/susp
#   make test  builds everything and passes every test, also under ASan and UBSan
# and make install PREFIX=... puts the program and its sprites under PREFIX.
# Both install what is missing from Debian's packages when run as root.

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_SEM_SDL ?= build-sem-sdl
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 30
PREFIX     ?= /usr/local

# Packages the build and the program need.
PKGS_BUILD = cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
             libsdl2-dev libpng-dev zlib1g-dev console-setup-linux libfuzzylite-dev \
             libgif-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core
# Packages only the tests need: the fuzzer's compiler and runtime, the format check, the
# real-window test.
PKGS_TEST  = clang libclang-rt-14-dev clang-format xvfb xdotool imagemagick python3 git

.PHONY: all run install test deps deps-test build build-asan build-sem-sdl fuzz clean

all: build

# Installs what is missing (as root), or names the one line to run.
define ensure_pkgs
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages. Run:"; echo "  sudo apt-get install -y $$missing"; exit 1; \
	  fi; \
	fi
endef

deps:
	$(call ensure_pkgs,$(PKGS_BUILD))

deps-test: deps
	$(call ensure_pkgs,$(PKGS_TEST))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUSP_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DSUSP_SANITIZE=ON -DSUSP_BENCH=OFF \
	  -DSUSP_WERROR=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)

# As on a machine without SDL2: the program and every headless and scenario test, no window.
build-sem-sdl: deps
	cmake -S . -B $(BUILD_SEM_SDL) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUSP_BENCH=OFF \
	  -DSUSP_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON
	cmake --build $(BUILD_SEM_SDL) -j $(JOBS)

# The demo runs in the user's data folder, which survives make clean and keeps the rules files
# saved from the demo; the sprites are copied there when missing.
run: build
	@d="$${XDG_DATA_HOME:-$$HOME/.local/share}/susp"; \
	mkdir -p "$$d" && \
	for f in pneu0.bmp pneu1.bmp origem.bmp; do [ -e "$$d/$$f" ] || cp "sprites/$$f" "$$d/" || exit 1; done; \
	echo "Running in $$d (rules files saved from the demo go there)"; \
	cd "$$d" && exec "$(CURDIR)/$(BUILD)/susp/susp"

# The program in PREFIX/bin, its sprites in PREFIX/share/susp (DESTDIR is honoured).
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# The fuzzer runs first so that the test runs' summaries close the output.
test: deps-test build build-asan build-sem-sdl
	sh tools/formato.sh
	bash tools/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_SEM_SDL) && ctest --output-on-failure -j $(JOBS) -E modelo_independente
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps-test
	bash tools/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_SEM_SDL)
