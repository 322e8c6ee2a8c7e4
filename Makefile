# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test bench soak fuzz package clean

setup:
	bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/tesselview

test: build
	bash scripts/run-tests.sh $(BUILD_DIR)

bench: build
	bash bench/run-all.sh $(BUILD_DIR)

# Random real input on the running program for SOAK_MINUTES (30) with
# SOAK_SEED (1); failures keep their screenshot and inputs in build/soak-SEED.
# SOAK_MODE=oracle checks what the window shows against the library instead
# (bench/soak/oracle_soak.py); SOAK_DISPLAY picks the X display number.
soak: build
	python3 bench/soak/soak.py --binary $(BUILD_DIR)/tesselview --seed $${SOAK_SEED:-1} \
		--minutes $${SOAK_MINUTES:-30} --out $(BUILD_DIR)/soak-$${SOAK_MODE:+$$SOAK_MODE-}$${SOAK_SEED:-1} \
		$${SOAK_MODE:+--$$SOAK_MODE} $${SOAK_DISPLAY:+--display $$SOAK_DISPLAY}

fuzz:
	command -v clang++-14 >/dev/null || apt-get install -y clang-14 libclang-rt-14-dev
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build build-fuzz -j $(JOBS) --target media_parsing_fuzzer
	mkdir -p build-fuzz/corpus/media_parsing
	./build-fuzz/media_parsing_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} build-fuzz/corpus/media_parsing

# A Debian package built from the install rules: build/tesselview_*.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) frontend/dist
