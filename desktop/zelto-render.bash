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
        --threads | --checkpoint | --zoom-frames | --frame-prefix | --shard | --rows | --join | \
            --supersample | --verify)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--image-dir --bmp --bmp24 --png --png24 --png16 --supersample
            --rows --join --smooth --resume --overwrite --threads --checkpoint --zoom-frames
            --frame-prefix --shard --deep --verify --quiet --help --version' -- "$cur"))
        return
    fi
    # Description files and the pictures that carry one, whatever the case of their extension,
    # and directories to reach them.
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[dD][sS][cC]' -- "$cur")
        $(compgen -f -X '!*.[pP][nN][gG]' -- "$cur"))
}
complete -o filenames -F _zelto_render zelto-render
