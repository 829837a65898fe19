# zsh -f zsh_complete.zsh FPATH_DIR LINE OUT
# Starts an interactive zsh on a pseudo-terminal with FPATH_DIR first on its
# fpath, types LINE and a tab, and writes to OUT the candidates the
# completion system offered, one per line: compadd is wrapped to record
# what it adds.
zmodload zsh/zpty || exit 3
dir=$1 line=$2 out=$3
: >"$out"
zpty lwz zsh -f -i
zpty -w lwz "PS1=''; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D -d /dev/null"
zpty -w lwz "compadd() {
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi
  local -a hits
  builtin compadd -A hits \"\$@\"
  local s=\$?
  print -rl -- \$hits >>${(q)out}
  return \$s
}"
zpty -w lwz "echo READY"
zpty -r lwz reply '*READY*'
zpty -r lwz reply '*READY*'
zpty -w -n lwz "$line"$'\t'
zpty -w lwz $'\C-u'"echo DONE"
zpty -r lwz reply '*DONE*'
zpty -r lwz reply '*DONE*'
zpty -d lwz
