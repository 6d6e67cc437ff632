# Run by cmake --install for one desktop file: writes it with Exec= naming the installed program
# by its full path, because the desktop ignores an entry whose program is not on PATH, and the
# prefix's bin folder may not be (after --prefix ~/.local it joins PATH only at the next login).
# In: suite_desktop_source, suite_desktop_program, suite_bindir, suite_datadir, and
# suite_install_staging (a folder of this install's own); CMAKE_INSTALL_PREFIX as given to this
# install; DESTDIR from the environment.

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(arg "${prefix}/${suite_bindir}/${suite_desktop_program}")
# The desktop entry rules: % is doubled; an argument with a reserved character is quoted, with
# " ` $ \ escaped inside the quotes, and every backslash doubled again as the value is a string.
string(REPLACE "%" "%%" arg "${arg}")
if(arg MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" arg "${arg}")
  string(REPLACE "\"" "\\\"" arg "${arg}")
  string(REPLACE "`" "\\`" arg "${arg}")
  string(REPLACE "$" "\\$" arg "${arg}")
  string(REPLACE "\\" "\\\\" arg "\"${arg}\"")
endif()

file(READ "${suite_desktop_source}" text)
string(REGEX MATCH "\nExec=${suite_desktop_program}( [^\n]*)?\n" exec_line "${text}")
if(NOT exec_line)
  message(FATAL_ERROR "${suite_desktop_source} has no Exec=${suite_desktop_program} line")
endif()
string(REPLACE "\nExec=${suite_desktop_program}" "\nExec=${arg}" new_line "${exec_line}")
string(REPLACE "${exec_line}" "${new_line}" text "${text}")
get_filename_component(name "${suite_desktop_source}" NAME)
file(WRITE "${suite_install_staging}/${name}" "${text}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${suite_datadir}/applications" TYPE FILE
  FILES "${suite_install_staging}/${name}")
