# bash completion for zirpax-batch: its options, the merge subcommand and merge's
# options, and for each file option the names with the endings it writes.
# The option lists must match the tool's --help; tests/packaging holds them equal.

_zirpax_batch()
{
    local cur prev words cword split
    _init_completion -s || return

    local main_options='-h --help --version --persons --anton --berta --design --points --steps --runs --precision --max-runs
        --seed --stop-when --every --final --shard --threads --csv --summary --statistics --sensitivity --sensitivity-plot --plot --movie
        --write-config --movie-run --movie-every --movie-delay --resume --progress --quiet --dry-run --config'
    local merge_options='-h --help --version --csv --summary --statistics --sensitivity --sensitivity-plot --plot --dry-run'

    # merge is a subcommand only where a subcommand can stand: as the first word,
    # not as the value of an option.
    local merge=0
    [[ $cword -gt 1 && ${words[1]} == merge ]] && merge=1

    case $prev in
        --csv | --summary | --statistics | --sensitivity)
            # Any name is written; these are the usual ones, '-' is standard output.
            _filedir '@(csv|txt)?(.gz)'
            return
            ;;
        --plot | --sensitivity-plot)
            _filedir '@(svg|png)'
            return
            ;;
        --movie)
            [[ $merge -eq 0 ]] && _filedir gif
            return
            ;;
        --points)
            [[ $merge -eq 0 ]] && _filedir 'csv?(.gz)'
            return
            ;;
        --config | --write-config)
            [[ $merge -eq 0 ]] && _filedir toml
            return
            ;;
        --persons | --anton | --berta | --steps | --runs | --seed | --shard | --precision | --max-runs | \
            --threads | --movie-run | --movie-every | --movie-delay | --every)
            # A number or a cell: nothing to offer.
            [[ $merge -eq 0 ]] && return
            ;;
        --design)
            [[ $merge -eq 0 ]] && COMPREPLY=($(compgen -W "lhs: sobol:" -- "$cur"))
            [[ $merge -eq 0 ]] && compopt -o nospace && return
            ;;
        --stop-when)
            [[ $merge -eq 0 ]] && COMPREPLY=($(compgen -W "berta unchanged:" -- "$cur"))
            [[ $merge -eq 0 ]] && return
            ;;
    esac
    $split && return

    if [[ $merge -eq 1 ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$merge_options" -- "$cur"))
        else
            _filedir 'csv?(.gz)'
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$main_options" -- "$cur"))
    elif [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "merge" -- "$cur"))
    fi
} &&
    complete -F _zirpax_batch zirpax-batch
