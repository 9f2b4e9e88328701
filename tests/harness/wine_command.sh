# Sourced by the scripts that run Windows programs: sets the array wine_command to the command
# that starts a program under Wine, e.g. "${wine_command[@]}" program.exe arguments.
#
# Debian's Wine comes without its preloader, so nothing reserves the addresses Wine needs before
# the kernel lays out a new process. Now and then address-space randomisation puts a mapping
# where Wine must map its shared user data; the process then ends with 1 before the program has
# run ("failed to map the shared user data", silent under WINEDEBUG=-all). Without randomisation
# the layout is the same every time and that cannot happen, so Wine runs without it wherever the
# system lets a process turn it off (a seccomp policy may not).
if setarch "$(uname -m)" -R true >/dev/null 2>&1; then
    wine_command=(setarch "$(uname -m)" -R wine)
else
    wine_command=(wine)
fi
