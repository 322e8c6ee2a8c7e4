# The two clips of ui_real_keys, told apart by their colours.
exec bash "$(dirname "$0")/ui_real_keys.prepare.sh" "$@"
