# bash completion for tolvaren-cli                                    -*- shell-script -*-

_tolvaren_cli()
{
    local cur prev words cword
    _init_completion || return

    local subcommand="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --site | --proxy | --delay) ((i++)) ;;
            search | resolve | get | check | verify | outdated | list)
                subcommand=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        --site | --proxy | --delay | --jobs | --search | --number)
            return
            ;;
        -o | --output | --save)
            _filedir -d
            return
            ;;
        --from-file)
            _filedir
            return
            ;;
    esac

    case $subcommand in
        "")
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--site --proxy --delay --help --version' -- "$cur"))
            else
                COMPREPLY=($(compgen -W 'search resolve get check verify outdated list' -- "$cur"))
            fi
            ;;
        search | resolve)
            [[ $cur == -* ]] && COMPREPLY=($(compgen -W '--json --help' -- "$cur"))
            ;;
        get)
            [[ $cur == -* ]] &&
                COMPREPLY=($(compgen -W '--output --jobs --search --from-file --number --numbers --again --failed --update --help' -- "$cur"))
            ;;
        verify)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--repair --prune --help' -- "$cur"))
            else
                _filedir -d
            fi
            ;;
        outdated)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--json --jobs --help' -- "$cur"))
            else
                _filedir -d
            fi
            ;;
        list)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--json --csv --help' -- "$cur"))
            else
                _filedir -d
            fi
            ;;
        check)
            [[ $cur == -* ]] && COMPREPLY=($(compgen -W '--json --save --help' -- "$cur"))
            ;;
    esac
} &&
    complete -F _tolvaren_cli tolvaren-cli

# ex: filetype=sh
