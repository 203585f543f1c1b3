# bash completion for zelto-render
_zelto_render() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        --image-dir)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --threads | --checkpoint | --zoom-frames | --frame-prefix | --shard | --verify)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--image-dir --bmp --bmp24 --png --png24 --resume --overwrite --threads
            --checkpoint --zoom-frames --frame-prefix --shard --deep --verify --quiet --help
            --version' -- "$cur"))
        return
    fi
    # Description files, whatever the case of their extension, and directories to reach them.
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[dD][sS][cC]' -- "$cur"))
}
complete -o filenames -F _zelto_render zelto-render
