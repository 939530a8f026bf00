# bash completion for Zirpax: its options, and Qt's own options that its help names,
# with the platform plugins and styles Qt has here.
# The option list must match the program's --help; tests/packaging holds them equal.

_zirpax()
{
    local cur prev words cword split
    _init_completion -s || return

    local options='-h --help -v --version --seed'
    local qt_options='-platform -style -display'

    case $prev in
        --seed | -display)
            # A number or an X display: nothing to offer.
            return
            ;;
        -platform)
            local plugins=() plugin
            for plugin in /usr/lib/*/qt6/plugins/platforms/libq*.so; do
                [[ -e $plugin ]] || continue
                plugin=${plugin##*/libq}
                plugins+=("${plugin%.so}")
            done
            COMPREPLY=($(compgen -W "${plugins[*]}" -- "$cur"))
            return
            ;;
        -style)
            # The styles every Qt 6 has; a theme may add more.
            COMPREPLY=($(compgen -W "Fusion Windows" -- "$cur"))
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options $qt_options" -- "$cur"))
    fi
} &&
    complete -F _zirpax Zirpax
