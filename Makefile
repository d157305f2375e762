# Two commands for a newcomer:
#   make run   builds the program and starts the demo in a window
#   make test  builds everything and passes every test, also under ASan and UBSan
# Both install what is missing from Debian's packages when run as root.

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 30

# Packages the build and the program need.
PKGS_BUILD = cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
             libsdl2-dev libpng-dev zlib1g-dev console-setup-linux libfuzzylite-dev \
             libcairo2-dev libfontconfig-dev fonts-dejavu-core
# Packages only the tests need: the fuzzer's compiler and runtime, the real-window test.
PKGS_TEST  = clang libclang-rt-14-dev xvfb xdotool imagemagick python3

.PHONY: all run test deps deps-test build build-asan fuzz clean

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
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DSUSP_SANITIZE=ON -DSUSP_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)

run: build
	mkdir -p $(BUILD)/run
	cp sprites/pneu0.bmp sprites/pneu1.bmp sprites/origem.bmp $(BUILD)/run/
	cd $(BUILD)/run && ../susp/susp

# The fuzzer runs first so that the test runs' summaries close the output.
test: deps-test build build-asan
	bash tools/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps-test
	bash tools/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
