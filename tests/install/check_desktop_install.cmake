# cmake -DBUILD_DIR=<build> -DPREFIX=<folder> -DIDENTIFIER=<app id> -DSOURCE_DIR=<source> -DLIBDIR=<libdir>
#       -DVALIDATE=<desktop-file-validate> -P check_desktop_install.cmake
# Installs the build under a fresh prefix holding a blank and a "$", which the
# desktop entry's Exec key must quote, and checks the desktop integration.
file(REMOVE_RECURSE "${PREFIX}")
set(prefix "${PREFIX}/a b$c")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(entry "${prefix}/share/applications/${IDENTIFIER}.desktop")
execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "desktop-file-validate refused ${entry}")
endif()

file(STRINGS "${entry}" lines)
foreach(expected
    "Name=Varnel"
    "Icon=${IDENTIFIER}"
    "StartupWMClass=${IDENTIFIER}"
    "Exec=\"${PREFIX}/a b\\\\$c/bin/varnel\"")
  list(FIND lines "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${entry} lacks the line ${expected}; it holds:\n${lines}")
  endif()
endforeach()

foreach(size 16 24 32 48 64 128 256 512)
  set(icon "${prefix}/share/icons/hicolor/${size}x${size}/apps/${IDENTIFIER}.png")
  if(size EQUAL 512)
    set(source "${SOURCE_DIR}/config/icons/icon.png")
  else()
    set(source "${SOURCE_DIR}/config/icons/${size}x${size}.png")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${icon}" "${source}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${icon} is missing or not ${source}")
  endif()
endforeach()

# The entry starts a program that answers, and the program finds its
# web-process extension where it looks: <libdir>/varnel beside bin/.
execute_process(COMMAND "${prefix}/bin/varnel" --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version MATCHES "^Varnel ")
  message(FATAL_ERROR "the installed program did not answer --version: ${version}")
endif()
if(NOT EXISTS "${prefix}/${LIBDIR}/varnel/libvarnel-ipc.so")
  message(FATAL_ERROR "the web-process extension is not under ${prefix}/${LIBDIR}/varnel")
endif()

# The translations: the catalogues under share/locale, which the installed
# program finds from its own place, and the entry's comment in each language.
if(NOT EXISTS "${prefix}/share/locale/ar/LC_MESSAGES/varnel.mo")
  message(FATAL_ERROR "the Arabic catalogue is not under ${prefix}/share/locale")
endif()
file(STRINGS "${entry}" translated ENCODING UTF-8)
list(FIND translated "Comment[ar]=تطبيق Orvane الرسمي لسطح المكتب" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${entry} lacks the Arabic comment; it holds:\n${translated}")
endif()
# An Arabic locale of the check's own: a machine may have no locale but C and
# C.UTF-8, under which gettext (glibc 2.37 and later, for C.UTF-8 too)
# translates nothing. localedef's warnings give a failure status with the
# locale made all the same.
set(locales "${PREFIX}/locales")
file(MAKE_DIRECTORY "${locales}")
execute_process(COMMAND localedef -i ar_EG -f UTF-8 "${locales}/ar_EG.UTF-8" OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LOCPATH=${locales}" LANG=ar_EG.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES=
                        "${prefix}/bin/varnel" --help
                OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT help MATCHES "^الاستخدام: varnel")
  message(FATAL_ERROR "the installed program's --help is not in Arabic under LANG=ar_EG.UTF-8: ${help}")
endif()
