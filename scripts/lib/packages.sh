# Installing what a build needs and probing the compilers; sourced by the
# scripts that build.
#
#   install_packages PACKAGE...   apt-get update, then apt-get install of the
#                                 packages; apt-get's status, its own words
#                                 shown
#   links_m32                     whether cc and c++ both link -m32 programs
#                                 (g++-multilib installed)

install_packages() {
  apt-get update -qq && apt-get install -y -qq "$@"
}

links_m32() {
  printf 'int main(void){return 0;}\n' | cc -m32 -x c - -o /dev/null 2>/dev/null &&
    printf 'int main(){return 0;}\n' | c++ -m32 -x c++ - -o /dev/null 2>/dev/null
}
