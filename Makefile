# Two commands: `make demo` runs Varnoset on a scratch copy of the sample
# configuration; `make test` builds and runs every test.
BUILD ?= build

.PHONY: build demo test clean

build:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD)

demo: build
	rm -rf demo && mkdir demo && cp sample/cv.cfg sample/cv.log demo/
	cd demo && ../$(BUILD)/varnoset

test: build
	cd $(BUILD) && ctest --output-on-failure -j2

clean:
	rm -rf $(BUILD) demo
