# Sourced by the set-up scripts. as_root COMMAND...: runs the command as it is for root and through
# sudo for another user. can_be_root: whether as_root can work here (root, or sudo is installed).
can_be_root() { [[ $(id -u) -eq 0 ]] || command -v sudo >/dev/null; }
as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }
