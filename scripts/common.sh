# Shared by ./run and ./check. Expects $root to be the project's folder.

# missing_packages LIST...: the packages that the lists in scripts/ name and Debian lacks, one a line.
missing_packages() {
    local list package
    for list; do
        while read -r package; do
            [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || echo "$package"
        done < <(grep -Ev '^\s*(#|$)' "$root/scripts/$list")
    done
}

# can_install: whether this user can install packages, as root or through sudo.
can_install() {
    ((EUID == 0)) || command -v sudo >/dev/null
}

# install_missing_packages LIST...: installs what the package lists in scripts/ name and Debian lacks, as root or
# through sudo. Without either it prints the one line to run as root and exits, having changed nothing.
install_missing_packages() {
    local missing=() as_root=() log
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]})) || return 0

    # A bare system's package lists may be empty or old.
    local line="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
    if ! can_install; then
        echo "Packages are missing. As root, run: $line" >&2
        exit 1
    fi
    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}" >&2
    # apt's own words go to a log, which is shown when it fails; sudo asks for a password on the terminal itself.
    log=$(mktemp)
    if ! { "${as_root[@]}" env LC_ALL=C apt-get update -o APT::Status-Fd=1 2>&1 |
        show_apt_progress "$log" "Updating the package lists" &&
        "${as_root[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
            -o APT::Status-Fd=1 "${missing[@]}" 2>&1 | show_apt_progress "$log" Downloading; }; then
        tail -n 20 "$log" >&2
        rm -f "$log"
        echo "The packages could not be installed. As root, run: $line" >&2
        exit 1
    fi
    rm -f "$log"
}

# show_apt_progress LOG FETCHING: reads what apt writes with APT::Status-Fd=1, where FETCHING names its downloads.
# Says once how much an install brings, shows a terminal how far each stage is on one line, and adds apt's other words
# to LOG.
show_apt_progress() {
    LC_ALL=C line_awk -v logfile="$1" -v fetching="$2" -v terminal="$([[ -t 2 ]] && echo 1)" '
        function show(stage, percent) {
            if (!terminal) return
            printf "\r\033[K%s %d%%", stage, percent > "/dev/stderr"
            fflush("/dev/stderr")
            shown = 1
        }
        function clear() { if (terminal && shown) { printf "\r\033[K" > "/dev/stderr"; shown = 0 } }
        function tell() {
            if (told || !packages) return
            clear()
            printf "With what they need, that is %s%s%s\n", packages, size ? ": " size : "", disk ? ", " disk : "" \
                > "/dev/stderr"
            told = 1
        }
        # Status lines are "kind:item:percent:message".
        /^dlstatus:/ { split($0, field, ":"); tell(); show(fetching, field[3]); next }
        /^pmstatus:/ { split($0, field, ":"); tell(); show("Unpacking and setting up", field[3]); next }
        { print >> logfile }
        /upgraded, .* newly installed/ {
            split($0, count, /[ ,]+/)
            packages = count[3] " new packages" (count[1] > 0 ? " and " count[1] " upgrades" : "")
        }
        # "Need to get 286 MB of archives.", or "Need to get 12 MB/286 MB of archives." when some are already there.
        /^Need to get / {
            size = $0
            sub(/^Need to get /, "", size); sub(/ of archives\.$/, "", size); sub(/\/.*/, "", size)
            size = size " to download"
        }
        /^After this operation, .* will be used\.$/ {
            disk = $0
            sub(/^After this operation, /, "", disk); sub(/ of additional disk space will be used\.$/, "", disk)
            disk = disk " more on disk"
        }
        END { tell(); clear() }'
}

# What a first ./run took on a bare Debian 12 (see the README): minutes of processor time to build the host, and
# minutes to install all that packages.txt brings.
readonly HostBuildProcessorMinutes=28 FullInstallMinutes=2

# announce_first_build LIST...: says what building the host for the first time does, and about how long it takes.
# When packages are missing that this user cannot install, it says nothing: install_missing_packages tells what to do.
announce_first_build() {
    local missing jobs minutes
    missing=$(missing_packages "$@" | wc -l)
    ((missing == 0)) || can_install || return 0
    jobs=$(parallel_jobs)
    minutes=$(((HostBuildProcessorMinutes + jobs - 1) / jobs + (missing ? FullInstallMinutes : 0)))
    if ((missing)); then
        local packages="$missing Debian packages"
        ((missing > 1)) || packages="a Debian package"
        echo "yx3d-host is not built yet. This installs $packages and what they need, and then builds" \
            "it with $jobs jobs: about $minutes minutes, less if a compiler cache has seen it before." >&2
    else
        echo "yx3d-host is not built yet. Building it with $jobs jobs takes about $minutes minutes, less if a compiler" \
            "cache has seen it before." >&2
    fi
}

# configure PRESET: configures build/PRESET, and speaks only of errors.
configure() {
    local output
    if ! output=$(cmake --preset "$1" 2>&1); then
        echo "$output" >&2
        exit 1
    fi
}

# build PRESET [ARGUMENT...]: builds, and speaks only of errors and warnings.
build() {
    local preset=$1
    shift
    quietly Building cmake --build --preset "$preset" -j "$(parallel_jobs)" "$@"
}

# quietly WHAT COMMAND...: runs a build command, and passes on only its errors and warnings. A terminal sees the
# progress on one line, "WHAT [step/steps]", which is cleared at the end.
quietly() {
    local what=$1
    shift
    "$@" 2>&1 | line_awk -v what="$what" -v terminal="$([[ -t 2 ]] && echo 1)" '
        function clear() { if (terminal && shown) { printf "\r\033[K" > "/dev/stderr"; shown = 0 } }
        # The progress of each step, and the messages of a configuration that the build runs again.
        /^\[[0-9]+\/[0-9]+\] / {
            if (terminal) { printf "\r\033[K%s %s", what, $1 > "/dev/stderr"; fflush("/dev/stderr"); shown = 1 }
            next
        }
        /^-- |^ninja: no work to do/ { next }
        { clear(); print > "/dev/stderr" }
        END { clear() }'
}

# check_installed_headers PRESET: installs PRESET's build into build/package-PRESET/prefix, and compiles each header
# there on its own with only what find_package(Yx3d) gives, as a program that embeds the library would. Speaks only of
# the headers that fail.
check_installed_headers() {
    # One folder a preset, so that checks of two presets may run at once.
    local package=$root/build/package-$1 output
    # Afresh, so that no header that has gone from the sources is checked.
    rm -rf "$package/prefix"
    cmake --install "$root/build/$1" --prefix "$package/prefix" >/dev/null
    if ! output=$(cmake -S "$root/cmake/check-headers" -B "$package/headers" -G Ninja \
        -DCMAKE_PREFIX_PATH="$package/prefix" -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache)" 2>&1); then
        echo "$output" >&2
        exit 1
    fi
    # The compiler cache serves a header again for as long as neither it nor what it includes changes, in any clone.
    CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 quietly "Checking headers" \
        cmake --build "$package/headers" -j "$(parallel_jobs)" -- -k 0 ||
        { echo "Installed headers do not compile on their own." >&2; exit 1; }
}

# fail_on_warnings PRESET: warnings count as errors. Each unit keeps its compiler's warnings beside its object file
# (see cmake/keep-warnings), so that those of units compiled by an earlier build are found as well.
fail_on_warnings() {
    local file found=0
    while IFS= read -r -d '' file; do
        if [[ -e ${file%.warnings} ]]; then
            cat "$file" >&2
            found=1
        else
            rm -f "$file"
        fi
    done < <(find "$root/build/$1" -name '*.warnings' -print0)
    ((!found)) || { echo "The compiler warned; warnings count as errors here." >&2; exit 1; }
}

# run_tests PRESET [ARGUMENT...]: runs ctest. Speaks of the tests that fail, gives each skipped test's reason on its
# line, and ends with ctest's summary. A terminal sees the progress on one line, which is cleared at the end.
run_tests() {
    local preset=$1
    shift
    ctest --preset "$preset" "$@" 2>&1 | line_awk -v log_file="$root/build/$preset/Testing/Temporary/LastTest.log" \
        -v terminal="$([[ -t 2 ]] && echo 1)" '
        function clear() { if (terminal && shown) { printf "\r\033[K" > "/dev/stderr"; shown = 0 } }
        function say(line) { clear(); print line > "/dev/stderr" }
        # What a skipped GoogleTest test gave as its reason: the lines between "FILE:LINE: Skipped" and its result.
        function readReasons(    line, name, reading) {
            while ((getline line < log_file) > 0) {
                if (line ~ /^[0-9]+\/[0-9]+ Testing: /) { name = line; sub(/^[^:]*: /, "", name); reading = 0 }
                else if (line ~ /: Skipped$/) { reading = 1; reason[name] = "" }
                else if (reading && line ~ /^\[  SKIPPED \]/) reading = 0
                else if (reading && line != "") reason[name] = reason[name] (reason[name] == "" ? "" : " ") line
            }
        }
        /^ *Start +[0-9]+: / { next }
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*( Passed|\*\*\*Skipped) / {
            if (terminal) { printf "\r\033[KTesting %s", $1 > "/dev/stderr"; fflush("/dev/stderr"); shown = 1 }
            next
        }
        /^Test project / { next }
        /^The following tests did not run:$/ { listing = 1; say($0); next }
        listing && /^\t/ { skipped[++skips] = $0; next }
        { listing = 0; say($0) }
        END {
            clear()
            if (skips) readReasons()
            for (i = 1; i <= skips; ++i) {
                line = skipped[i]
                name = line
                sub(/^\t *[0-9]+ - /, "", name)
                sub(/ \([^)]*\)$/, "", name)
                if ((name in reason) && line ~ / \(Skipped\)$/)
                    line = substr(line, 1, length(line) - 10) ": " (reason[name] == "" ? "no reason given" : reason[name])
                print line > "/dev/stderr"
            }
        }'
}

# line_awk ARGUMENT...: awk that takes each line as it comes. mawk, Debian's own, waits for a full buffer from a pipe,
# which would hold the progress back.
line_awk() {
    if awk -W version 2>&1 | grep -q '^mawk'; then
        awk -W interactive "$@"
    else
        awk "$@"
    fi
}

# One job a core, but no more than there is memory for: a compiler can take a gigabyte.
parallel_jobs() {
    local cores gigabytes
    cores=$(nproc)
    gigabytes=$(awk '/MemAvailable/ { print int($2 / 1048576) }' /proc/meminfo)
    ((gigabytes > 0)) || gigabytes=1
    echo "${YX_JOBS:-$((gigabytes < cores ? gigabytes : cores))}"
}
