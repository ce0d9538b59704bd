# Sourced by run.sh. The initial password of "admin" in each new account set is a
# setting of this installation: six random digits in sjsz/initpass.dt of the program
# folder, readable by its owner only. Made on the first run, never printed.

admin_password_file=$WATER_DIST/sjsz/initpass.dt
if [ ! -e "$admin_password_file" ]; then
    mkdir -p "$WATER_DIST/sjsz"
    # SRANDOM comes from the kernel's random source; values past the last whole
    # million are drawn again so that every six-digit value is equally likely.
    admin_password_draw=$SRANDOM
    while [ "$admin_password_draw" -ge 4294000000 ]; do
        admin_password_draw=$SRANDOM
    done
    (
        umask 077
        printf '%06d\n' $((admin_password_draw % 1000000)) >"$admin_password_file"
    )
    unset admin_password_draw
    say "Made the initial password of admin for new account sets"
fi
chmod 600 "$admin_password_file"
say "The initial password of admin is in $admin_password_file (only you can read it)"
unset admin_password_file
