#!/usr/bin/env bash
# The dialdeckctl binary from outside: the virtual phone end to end, and `list` on a system
# without a phone (an empty umockdev testbed stands in for this machine's udev).
set -u
ctl=$1
failures=0
# No screen: --virtual type types on the console alone instead of opening the phone's window.
unset DISPLAY WAYLAND_DISPLAY

check() {  # check NAME EXPECTED-STATUS EXPECTED-STDERR-TEXT COMMAND...
    local name=$1 want=$2 text=$3
    shift 3
    local err status
    err=$("$@" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne "$want" ]; then
        echo "FAIL $name: exit status $status, wanted $want; stderr:" >&2
        echo "$err" >&2
        failures=$((failures + 1))
    elif [[ "$err" != *"$text"* ]]; then
        echo "FAIL $name: stderr lacks '$text':" >&2
        echo "$err" >&2
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
}

check "virtual switch" 0 "the phone is in P2K mode" "$ctl" --virtual switch
check "virtual press" 0 "virtual phone: key 0x03" "$ctl" --virtual press 1 2 3
check "list without phone" 1 "no phone found" umockdev-run -- "$ctl" list
# A device of another vendor that claims to be the phone's modem is no phone; a Motorola
# device's strings reach the terminal escaped, its columns whole.
odd_dir=$(mktemp -d)
printf '%s\n' \
    'P: /devices/pci0000:00/usb1/1-3' 'N: bus/usb/001/007' 'E: SUBSYSTEM=usb' \
    'E: DEVTYPE=usb_device' 'A: idVendor=22b8' 'A: busnum=1' 'A: devnum=7' \
    "A: product=Motorola USB Modem $(printf '\033]0;owned\007\tE398')" '' \
    'P: /devices/pci0000:00/usb2/2-2' 'N: bus/usb/002/009' 'E: SUBSYSTEM=usb' \
    'E: DEVTYPE=usb_device' 'A: idVendor=046d' 'A: busnum=2' 'A: devnum=9' \
    'A: product=Motorola USB Modem' '' \
    'P: /devices/pci0000:00/usb2/2-2/2-2:1.0' 'E: SUBSYSTEM=usb' 'E: DEVTYPE=usb_interface' \
    'A: bInterfaceNumber=00' 'A: bInterfaceClass=02' 'A: bInterfaceSubClass=02' '' \
    'P: /devices/pci0000:00/usb2/2-2/2-2:1.0/tty/ttyACM5' 'N: ttyACM5' 'E: SUBSYSTEM=tty' \
    'E: DEVNAME=/dev/ttyACM5' 'A: dev=166:5' '' >"$odd_dir/odd.umockdev"
listed=$(umockdev-run -d "$odd_dir/odd.umockdev" -- "$ctl" list 2>/dev/null)
want=$'modem\t/sys/devices/pci0000:00/usb1/1-3#7\t/dev/bus/usb/001/007\tMotorola USB Modem \\x1b]0;owned\\x07\\x09E398'
if [ "$listed" != "$want" ]; then
    echo "FAIL list of odd devices printed '$listed'" >&2
    failures=$((failures + 1))
else
    echo "ok list of odd devices"
fi
rm -r "$odd_dir"
check "unknown command" 2 "unknown command 'dial'" "$ctl" dial
check "unknown key, escaped" 2 "unknown key '\\x1b[31mred'" "$ctl" --virtual press $'\e[31mred'
check "unknown option" 2 "Try 'dialdeckctl --help'" "$ctl" list --frob
check "virtual type" 0 'virtual phone: text "Hello"' "$ctl" --virtual type --advance right Hello
check "type, a character of no key" 2 "character 2, '~', is on no key" "$ctl" --virtual type 'a~'
check "/? after --, as text" 0 'virtual phone: text "/?"' \
    "$ctl" --virtual type --advance right -- '/?'
check "a short pause, wrong text" 1 "the virtual phone shows '" \
    "$ctl" --virtual type --pause 5 aa
# A layout that is no regular file is refused at once, a FIFO too (it would wait for a writer).
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/layout"
check "layout FIFO" 2 "it is a FIFO, not a regular file" \
    timeout 10 "$ctl" type --dry-run --layout "$fifo_dir/layout" a
rm -r "$fifo_dir"
check "help" 0 "" "$ctl" --help
check "version" 0 "" "$ctl" --version

# doctor: one finding a line on standard output; 0 only with a phone ready to take keys.
check_out() {  # check_out NAME EXPECTED-STATUS EXPECTED-STDOUT-TEXT COMMAND...
    local name=$1 want=$2 text=$3
    shift 3
    local out status
    out=$("$@" 2>/dev/null)
    status=$?
    if [ "$status" -ne "$want" ] || [[ "$out" != *"$text"* ]]; then
        echo "FAIL $name: exit status $status (wanted $want), stdout lacks '$text' or has:" >&2
        echo "$out" >&2
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
}
here=$(dirname "$0")
check_out "doctor without phone" 1 "fail no Motorola device (USB vendor 22b8)" \
    umockdev-run -- "$ctl" doctor
check_out "doctor with a phone" 0 "is open and ready to take keys" \
    umockdev-run -d "$here/p2k-phone.umockdev" -- "$ctl" doctor
check_out "virtual doctor" 0 "ok   phone virtual-" "$ctl" --virtual doctor

# A standard output that cannot be written: a failure with its reason, never a silent success.
if [ -w /dev/full ]; then
    for args in "--virtual list" "--virtual press 1" "--help" "--version"; do
        # shellcheck disable=SC2086
        err=$("$ctl" $args 2>&1 >/dev/full)
        status=$?
        if [ "$status" -ne 1 ] ||
            [[ "$err" != *"cannot write to standard output: No space left on device"* ]]; then
            echo "FAIL $args >/dev/full: status $status, stderr '$err'" >&2
            failures=$((failures + 1))
        else
            echo "ok $args >/dev/full"
        fi
    done
fi

# A reader that goes away: status 1 with the reason (not death by SIGPIPE), and no more keys.
keys=$(printf '1 %.0s' $(seq 3000))
pipe_err=$(mktemp)
# shellcheck disable=SC2086
{ "$ctl" --virtual press $keys 2>"$pipe_err" | head -c1 >/dev/null; } 2>/dev/null
status=${PIPESTATUS[0]}
pressed=$(grep -c "virtual phone: key" "$pipe_err")
if [ "$status" -ne 1 ] || ! grep -q "cannot write to standard output" "$pipe_err" ||
    [ "$pressed" -ge 3000 ]; then
    echo "FAIL press | head -c1: status $status, $pressed keys pressed" >&2
    failures=$((failures + 1))
else
    echo "ok press | head -c1"
fi
rm -f "$pipe_err"

version=$("$ctl" --version)
if [[ "$version" != "dialdeckctl "[0-9]* ]]; then
    echo "FAIL --version printed '$version'" >&2
    failures=$((failures + 1))
fi

pressed=$("$ctl" --virtual press 1 2 3 2>/dev/null)
if [ "$pressed" != $'pressed 1\npressed 2\npressed 3' ]; then
    echo "FAIL press output: '$pressed'" >&2
    failures=$((failures + 1))
fi

# The text from standard input, its line break left out; the steps without a phone.
steps=$(printf 'ab\n' | "$ctl" type --dry-run --advance right - 2>/dev/null)
if [ "$steps" != $'2\t\'a\'\nright\tletter done\n2\n2\t\'b\'\nright\tletter done' ]; then
    echo "FAIL type --dry-run - printed '$steps'" >&2
    failures=$((failures + 1))
fi

exit $((failures > 0))
