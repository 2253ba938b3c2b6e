# The README's commands. Each one installs what is missing first.
.PHONY: run test build bench clean

run:
	@scripts/run

test:
	@scripts/test

build:
	@scripts/build

bench:
	@scripts/bench

clean:
	rm -rf build
