# zsh -f zsh_complete.zsh FPATH_DIR LINE
# Prints the candidates zsh's completion system offers for LINE, one per
# line, with FPATH_DIR first on its fpath. An interactive zsh on a
# pseudo-terminal reads a start-up file that loads the completion system,
# wraps compadd to record what it adds, and sets the line editor, as it
# starts on its first line, to put LINE there and complete it; nothing is
# typed, so no keys can be lost. A hook that runs once the completion is
# over writes "<end>", which this script waits for.
zmodload zsh/zpty || exit 3
dir=$1 line=$2
home=$(mktemp -d) || exit 1
out=$home/candidates
: >"$out"
cat >"$home/.zshrc" <<ZSHRC
fpath=(${(q)dir} \$fpath)
autoload -Uz compinit
compinit -u -D
compadd() {
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd "\$@"; return; fi
  local -a hits
  builtin compadd -A hits "\$@"
  local s=\$?
  print -rl -- \$hits >>${(q)out}
  return \$s
}
lw_end() { print -r -- '<end>' >>${(q)out}; }
lw_line=${(q)line}
lw_start() {
  [[ -n \$lw_line ]] || return
  BUFFER=\$lw_line
  CURSOR=\$#BUFFER
  lw_line=
  comppostfuncs=(lw_end)
  zle complete-word
}
zle -N zle-line-init lw_start
ZSHRC
zpty lwz env ZDOTDIR="$home" zsh -o no_global_rcs -i
ended() { [[ -n ${(M)${(f)"$(<$out)"}:#<end>} ]]; }
for i in {1..900}; do
  ended && break
  sleep 0.1
done
zpty -d lwz
if ! ended; then
  print -u2 "zsh_complete: the completion of '$line' did not end"
  rm -rf "$home"
  exit 1
fi
lines=("${(@f)$(<$out)}")
rm -rf "$home"
print -rl -- "${(@)lines[1,${lines[(i)<end>]}-1]}"
