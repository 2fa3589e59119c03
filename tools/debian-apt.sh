# Sourced by the scripts that fetch Debian packages: apt-get with a private
# configuration in a folder of its own, whose one entry is made from the
# machine's first Debian entry (same address, suite and signing key). The
# machine's apt configuration is not changed.
#
#   debian_apt_init <folder> <type> <suite suffix>
#     Empties <folder> and makes the configuration there with one entry of
#     <type> ("deb" or "deb-src", component main) for the machine's suite
#     followed by <suite suffix> ("" for the release itself, "-backports"
#     for its backports), then reads the entry's package lists. Downloads
#     go to <folder>/download.
#   debian_apt <apt-get arguments>
#     Runs apt-get with that configuration.

debian_apt_init() {
  local folder="$1" type="$2" suffix="$3" me
  me="$(basename "$0" .sh)"

  # The machine's first "deb" entry: address and suite, from a deb822 file
  # or a one-line list.
  local uri="" suite="" keyring="" f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    read -r uri suite keyring < <(awk '
      /^[[:space:]]*$/ { if (t ~ /deb/ && u != "") { print u, s, k; done = 1; exit } t = u = s = k = ""; next }
      /^Types:/ { t = $0 } /^URIs:/ { u = $2 } /^Suites:/ { s = $2 } /^Signed-By:/ { k = $2 }
      END { if (!done && t ~ /deb/ && u != "") print u, s, k }' "$f") || true
    if [ -n "$uri" ] && [[ "$uri" == *debian* ]] && [[ "$suite" != *security* ]]; then break; fi
    uri=""
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    read -r uri suite < <(awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      print $i, $(i + 1); exit }' /etc/apt/sources.list) || true
  fi
  if [ -z "$uri" ] || [ -z "$suite" ]; then
    echo "$me: no Debian entry found in the machine's apt sources" >&2
    return 1
  fi

  rm -rf "$folder"
  mkdir -p "$folder/lists/partial" "$folder/archives/partial" "$folder/download" "$folder/parts"
  local signed=""
  if [ -n "$keyring" ]; then signed="[signed-by=$keyring] "; fi
  echo "$type ${signed}${uri} ${suite}${suffix} main" >"$folder/sources.list"
  debian_apt_options=(-o "Dir::Etc::sourcelist=$folder/sources.list" -o "Dir::Etc::sourceparts=$folder/parts"
                      -o "Dir::State::Lists=$folder/lists" -o "Dir::Cache::archives=$folder/archives"
                      -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
  debian_apt -qq update
}

debian_apt() {
  apt-get "${debian_apt_options[@]}" "$@"
}
