# Run by `cmake --install`: writes the desktop entry with the executable's path
# under the prefix given at install time, which may differ from the configured one.
#   TEMPLATE: the entry, build settings filled in, "${exec}" left open
#   OUTPUT:   where to write it
#   BINDIR:   the executable's folder, relative to the prefix or absolute
if(IS_ABSOLUTE "${BINDIR}")
  set(path "${BINDIR}/varnel")
else()
  set(path "${CMAKE_INSTALL_PREFIX}/${BINDIR}/varnel")
endif()

# The Exec key's own quoting: inside double quotes, a backslash before " ` $
# and \; then the value's escaping, which doubles every backslash; "%" starts
# a field code and is doubled.
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${path}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(exec "\"${quoted}\"")

file(READ "${TEMPLATE}" entry)
string(CONFIGURE "${entry}" entry)
file(WRITE "${OUTPUT}" "${entry}")
