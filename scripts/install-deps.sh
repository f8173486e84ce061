#!/usr/bin/env bash
# Installs every Debian 12 package the kit's build, tests and tools need.
# Idempotent and non-interactive: packages already present are left as they are. A user
# who is not root installs through sudo; where he cannot, the script names the missing
# packages and fails, and an administrator runs it. With every package present it needs
# neither root nor sudo.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # crypto
  libssl-dev openssl
  # GUI
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev xdg-utils fonts-noto-cjk xvfb xauth
  # the window programs connect to X before Qt does, to say plainly when a display is not there
  libxcb1-dev
  # the tests that type into the windows of a program they run (XTEST)
  libxcb-xtest0-dev
  # Qt's own translations: the standard dialogs and buttons in Chinese beside the kit's windows
  qt6-translations-l10n
  # the MIME database and the file-type lookup of xdg-mime and xdg-open (.kvfs files)
  shared-mime-info libfile-mimeinfo-perl
  # the check of the installed desktop entries (desktop-file-validate)
  desktop-file-utils
  # Java binding
  openjdk-17-jdk-headless
  # 8051 test programs and the reference simulator
  sdcc sdcc-ucsim
  # Intel-HEX references
  srecord binutils
  # tools used by scripts
  python3 file
  # a FUSE mount for the tests of saves on a file system that keeps no birth time
  bindfs
  # ACLs: a journal is made readable by those who may read its file; the tests share
  # files by ACL entries (setfacl)
  libacl1-dev acl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: missing packages: ${missing[*]}"
# Installing needs root: root itself, else sudo where the user may use it. Without either,
# the user is told what is missing and who can install it.
refuse() {
  echo "install-deps: $1; an administrator can install the missing packages by running this" \
    "script as root ('sudo scripts/install-deps.sh') or 'apt-get install ${missing[*]}'" >&2
  exit 1
}
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || refuse "installing them needs root, and sudo is not installed"
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q || refuse "'${sudo[*]:+sudo }apt-get update' failed"
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" ||
  refuse "'${sudo[*]:+sudo }apt-get install' failed"
