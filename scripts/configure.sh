# Sourced by run.sh and test.sh: configures a build folder.
# Ninja for a new build folder: it checks a built tree in a second where
# make takes minutes. A folder configured before keeps its generator.
configure() {
  local dir=$1; shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  cmake -S . -B "$dir" "${generator[@]}" "$@"
}
