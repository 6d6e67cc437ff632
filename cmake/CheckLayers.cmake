# Belvane's folders are layers: shell/ may include codeeditor/ and form/, codeeditor/ may include
# form/, and nothing includes a folder above it. Run with -DROOT=<source folder>.

set(rules
  "codeeditor|shell"
  "form|shell"
  "form|codeeditor")
set(faults "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" pair "${rule}")
  list(GET pair 0 folder)
  list(GET pair 1 above)
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${above}/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH shown "${ROOT}" "${file}")
      string(APPEND faults "${shown}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes from a layer above:\n${faults}")
endif()
