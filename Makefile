# Commands for a newcomer:
#   make run   builds the program and starts the demo in a window, in ~/.local/share/susp
#   make test  builds everything and passes every test, also under ASan and UBSan
#   make web   builds the page into build-web/ (make web-serve shows it on 127.0.0.1)
# and make install PREFIX=... puts the program and its sprites under PREFIX.
# They install what is missing from Debian's packages when run as root.

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_SEM_SDL ?= build-sem-sdl
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 30
PREFIX     ?= /usr/local

# Packages the build and the program need.
PKGS_BUILD = cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
             libsdl2-dev libx11-dev libxext-dev libxrender-dev libpng-dev zlib1g-dev \
             console-setup-linux libfuzzylite-dev libgif-dev libcairo2-dev libfontconfig-dev \
             fonts-dejavu-core
# Packages only the tests need: the fuzzer's compiler and runtime, the format check, the
# real-window test, the browser test, the manual page check, the exports read back by GNU Octave,
# the shard tests (GNU parallel, a one-node Slurm).
PKGS_TEST  = clang libclang-rt-14-dev clang-format xvfb xdotool imagemagick python3 git \
             groff-base man-db chromium nodejs octave octave-fuzzy-logic-toolkit \
             parallel slurmctld slurmd munge slurm-client
# The WebAssembly module of the page: Debian's clang for wasm32-wasi, its C and C++ libraries,
# the linker, and Binaryen for the Asyncify pass.
PKGS_WEB   = clang lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 \
             libclang-rt-14-dev-wasm32 binaryen python3

.PHONY: all run install test deps deps-test deps-web deps-npm deps-npm-apt build build-asan \
        build-sem-sdl fuzz web web-serve clean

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

deps-test: deps deps-web
	$(call ensure_pkgs,$(PKGS_TEST))

deps-web:
	$(call ensure_pkgs,$(PKGS_WEB))

# The browser test's one npm package (playwright-core, pinned in tests/web/package-lock.json),
# installed again whenever the lock file changes. Its own browser download is never used: the
# test drives Debian's chromium. Some Node.js packages bring npm; Debian's comes apart, as npm.
# Without network (or npm) nothing stops here: the browser test is then skipped, and says so.
deps-npm: deps-test
	@command -v npm >/dev/null 2>&1 || $(MAKE) --no-print-directory PKGS_NPM=npm deps-npm-apt || true
	@if [ ! -f tests/web/node_modules/.package-lock.json ] || \
	    [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then \
	  if ! command -v npm >/dev/null 2>&1; then \
	    echo "deps-npm: npm missing: the browser test (pagina_chromium) will be skipped"; \
	  elif ! (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund); then \
	    rm -rf tests/web/node_modules; \
	    echo "deps-npm: npm ci failed (no network?): the browser test (pagina_chromium) will be skipped"; \
	  fi; \
	fi

deps-npm-apt:
	$(call ensure_pkgs,$(PKGS_NPM))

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

# ---- The page: the same core compiled to WebAssembly, with the web backend ----
BUILD_WEB  ?= build-web
WEB_PORT   ?= 8000
WASM_CXX   ?= clang++-14
WASM_OPT   ?= wasm-opt
WASM_DIS   ?= wasm-dis
# The web backend stands in for the window: the build without SDL2's stand-in is left out.
WEB_FONTES  = $(filter-out graph/platform/sem_janela.cpp, \
                $(wildcard sfuzzy/*.cpp graph/*.cpp graph/platform/*.cpp \
                  graph/platform/headless/*.cpp graph/platform/web/*.cpp susp/*.cpp \
                  opcoes/*.cpp)) \
              programa/main.cpp programa/comandos.cpp programa/demo.cpp programa/pagina.cpp \
              analise/figuras.cpp analise/saida.cpp inspetor/inspetor.cpp inspetor/lado.cpp \
              escala/escala.cpp analise/paralelo.cpp analise/progresso.cpp analise/utf8.cpp \
              $(WEB_LOTES) analise/avalia.cpp exporta/exporta.cpp
# compare, tune, eval and merge with their shards and parts (no threads in the module: the units
# run on the calling thread). The page's panel runs shares in Web Workers and merges them;
# obj/lotes.wasm, a command-line module of compare, tune and merge over the same objects, lets
# tests/web/confere_lotes_wasm.sh check them against the program under Node.js's WASI.
WEB_LOTES   = analise/lotes.cpp analise/compara.cpp analise/compara_partes.cpp analise/junta.cpp \
              analise/ajuste.cpp analise/ajuste_tabela.cpp analise/ajuste_busca.cpp \
              analise/ajuste_relatorio.cpp analise/ajuste_partes.cpp
WEB_OBJS    = $(patsubst %.cpp,$(BUILD_WEB)/obj/%.o,$(WEB_FONTES))
WEB_LOTES_BASE = $(filter-out $(BUILD_WEB)/obj/programa/% $(BUILD_WEB)/obj/inspetor/% \
                   $(BUILD_WEB)/obj/analise/avalia.o $(BUILD_WEB)/obj/exporta/%,$(WEB_OBJS))
WEB_LOTES_WASM = $(BUILD_WEB)/obj/lotes.wasm
# Code that runs once a command, not once a frame: compiled for size (the module stays small
# enough to download at once).
WEB_PEQUENOS = programa/main.cpp programa/comandos.cpp programa/demo.cpp opcoes/opcoes.cpp \
               analise/saida.cpp analise/progresso.cpp analise/utf8.cpp $(WEB_LOTES) \
               analise/avalia.cpp exporta/exporta.cpp
WEB_FONTE_H = $(BUILD)/graph/gerado/graph/platform/fonte_vga.h
# No exceptions or RTTI: the program uses neither. The numbers are evaluated as written
# (no contraction), as in the native build. libpng is not there: the screenshot is off.
WASM_FLAGS  = --target=wasm32-wasi -std=c++20 -O2 $(WASM_RECURSOS) $(WASM_LTO) -fno-exceptions -fno-rtti -ffp-contract=off \
              -Wall -Wextra -DPLT_SEM_PNG -DSUSP_SO_DEMO -I. -I$(BUILD)/graph/gerado \
              -include graph/platform/web/posix_wasi.h
WASM_LTO   ?= -flto
WASM_RECURSOS ?= -msimd128 -mnontrapping-fptoint -msign-ext -mbulk-memory
# The module's vector code (-msimd128): the optimizer is told that it may stay.
WASM_OPT   += --enable-simd --enable-nontrapping-float-to-int --enable-sign-ext --enable-bulk-memory
# The C library's stdin, stdout and stderr go to the console (graph/platform/web/wasi_fluxos.cpp).
# A stack of 1 MB, not the linker's 64 KB: with calls inlined across files, tune's closing report
# (the held-out grounds evaluated in blocks) needs more than that.
WASM_LINK   = --target=wasm32-wasi -fno-exceptions $(WASM_LTO) -Wl,-z,stack-size=1048576 \
              -Wl,--wrap=__wasi_fd_write -Wl,--wrap=__wasi_fd_read \
              -Wl,--export=WEB_vtuPilhaEspera -Wl,--export=WEB_iTamPilhaEspera
# The page's module also gives its script the default rules file (programa/pagina.cpp), the
# configuration hook and its table of functions.
WASM_LINK_PAGINA = $(WASM_LINK) -Wl,--export=WEB_pvtcRegrasPadrao -Wl,--export=WEB_pfnConfiguracao \
                   -Wl,--export-table
WEB_ARQS    = $(BUILD_WEB)/index.html $(BUILD_WEB)/susp.js $(BUILD_WEB)/inspetor.js \
              $(BUILD_WEB)/painel.js \
              $(BUILD_WEB)/sw.js $(BUILD_WEB)/susp.wasm \
              $(addprefix $(BUILD_WEB)/,pneu0.bmp pneu1.bmp origem.bmp)
# The page in one file that opens from the disk (file://).
WEB_UNICO   = $(BUILD_WEB)/susp-offline.html

web: deps deps-web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target graph
	$(MAKE) --no-print-directory -j $(JOBS) $(WEB_ARQS) $(WEB_UNICO) $(WEB_LOTES_WASM)
	@echo "page: $(BUILD_WEB)/ ($$(cat $(WEB_ARQS) | wc -c) bytes hosted, without obj/)"
	@echo "single file: $(WEB_UNICO) ($$(cat $(WEB_UNICO) | wc -c) bytes)"

$(WEB_UNICO): $(WEB_ARQS) tools/pagina_offline.py
	python3 tools/pagina_offline.py $(BUILD_WEB) $@

# The compiler's flags as last used: objects made with other flags are made again.
WEB_SELO = $(BUILD_WEB)/obj/flags.txt
$(WEB_SELO): FORCE
	@mkdir -p $(dir $@)
	@echo '$(WASM_CXX) $(WASM_FLAGS) | $(WASM_LINK)' | cmp -s - $@ || \
	  echo '$(WASM_CXX) $(WASM_FLAGS) | $(WASM_LINK)' > $@
FORCE:

$(BUILD_WEB)/obj/%.o: %.cpp $(WEB_FONTE_H) $(WEB_SELO)
	@mkdir -p $(dir $@)
	$(WASM_CXX) $(WASM_FLAGS) $(if $(filter $<,$(WEB_PEQUENOS)),-Oz) -MMD -MP -c $< -o $@

-include $(WEB_OBJS:.o=.d) $(BUILD_WEB)/obj/tests/web/lotes_wasm.d

# No waits in these commands: no Asyncify pass.
$(WEB_LOTES_WASM): $(WEB_LOTES_BASE) $(BUILD_WEB)/obj/tests/web/lotes_wasm.o
	$(WASM_CXX) $(WASM_LINK) $^ -o $@

# Asyncify lets the module's waits (susp.espera) return to the page and resume later. Only the
# functions that can be on the stack during a wait are instrumented (tools/asyncify_lista.py);
# the names it needs are stripped afterwards. WEB_NUNCA_ESPERA: functions that never wait
# although an indirect call of theirs has the type of one that does.
WEB_NUNCA_ESPERA = __wrap___wasi_fd_write __stdio_write __stdout_write sn_write __fwritex \
                   __overflow __towrite fflush fprintf fputc fputs fwrite printf printf_core puts \
                   snprintf vfprintf vsnprintf 'operator\20new\28unsigned\20long\29' \
                   'operator\20new\5b\5d\28unsigned\20long\29' \
                   'operator\20new\28unsigned\20long\2c\20std::nothrow_t\20const&\29' \
                   'operator\20new\5b\5d\28unsigned\20long\2c\20std::nothrow_t\20const&\29'
$(BUILD_WEB)/susp.wasm: $(WEB_OBJS) $(WEB_SELO) tools/asyncify_lista.py
	$(WASM_CXX) $(WASM_LINK_PAGINA) $(WEB_OBJS) -o $(BUILD_WEB)/obj/susp-sem-async.wasm
	$(WASM_DIS) $(BUILD_WEB)/obj/susp-sem-async.wasm -o $(BUILD_WEB)/obj/susp-sem-async.wat
	python3 tools/asyncify_lista.py $(BUILD_WEB)/obj/susp-sem-async.wat WEB_Espera \
	  $(WEB_NUNCA_ESPERA) > $(BUILD_WEB)/obj/asyncify.txt
	$(WASM_OPT) $(BUILD_WEB)/obj/susp-sem-async.wasm --asyncify \
	  --pass-arg=asyncify-imports@susp.espera \
	  "--pass-arg=asyncify-onlylist@$$(cat $(BUILD_WEB)/obj/asyncify.txt)" \
	  -O2 --strip-debug --strip-producers -o $@

$(BUILD_WEB)/%.html: web/%.html
	@mkdir -p $(dir $@)
	cp $< $@
# The scripts without their indentation, comment lines and empty lines (none of them is inside
# a string): what a visitor downloads; the commented text is web/.
$(BUILD_WEB)/%.js: web/%.js
	@mkdir -p $(dir $@)
	sed -e 's/^[ \t]*//' -e '/^\/\//d' -e '/^$$/d' $< > $@
$(BUILD_WEB)/%.bmp: sprites/%.bmp
	@mkdir -p $(dir $@)
	cp $< $@

web-serve: web
	@echo "Serving $(BUILD_WEB)/ at http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C ends)"
	cd $(BUILD_WEB) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The fuzzer runs first so that the test runs' summaries close the output.
test: deps-test deps-npm build build-asan build-sem-sdl web
	sh tools/formato.sh
	bash tools/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_SEM_SDL) && ctest --output-on-failure -j $(JOBS) -E modelo_independente
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps-test
	bash tools/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_SEM_SDL) $(BUILD_WEB)
