# cmake -DXGETTEXT=… -DSOURCE_DIR=… -DPOTFILES=<list of files under SOURCE_DIR> -DDESKTOP_ENTRY=… -DMETAINFO=…
#       -DWORK=<folder> -DOUTPUT=<pot> [-DMSGCMP=… -DCOMMITTED=<pot>] -P template.cmake
# Extracts the template of the shell's texts into OUTPUT; with COMMITTED,
# fails when a text of it is missing from COMMITTED.
file(MAKE_DIRECTORY "${WORK}")
# xgettext knows a file's kind by its name.
configure_file("${DESKTOP_ENTRY}" "${WORK}/varnel.desktop" COPYONLY)
configure_file("${METAINFO}" "${WORK}/varnel.metainfo.xml" COPYONLY)
execute_process(
  COMMAND "${XGETTEXT}" --from-code=UTF-8 --add-comments=Translators: --sort-by-file --add-location=file --no-wrap
          --package-name=varnel --msgid-bugs-address=desktop@${SERVICE_DOMAIN} --keyword= --keyword=_ --keyword=N_
          --keyword=Comment --keyword=Keywords --flag=_:1:pass-c-format -o "${OUTPUT}.new"
          --files-from=${POTFILES} "${WORK}/varnel.desktop" "${WORK}/varnel.metainfo.xml"
  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
# The work folder's path is no part of the template.
file(READ "${OUTPUT}.new" text)
string(REPLACE "${WORK}/" "" text "${text}")
# Dated by the last change of its texts only, so an unchanged refresh changes no file.
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" text "${text}")
file(REMOVE "${OUTPUT}.new")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT text STREQUAL old)
  file(WRITE "${OUTPUT}" "${text}")
endif()

if(COMMITTED)
  # msgcmp finds every text of the fresh template in the committed one.
  execute_process(COMMAND "${MSGCMP}" --use-untranslated "${COMMITTED}" "${OUTPUT}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "po/varnel.pot lacks texts marked in the code: "
                        "run `cmake --build <build> --target update-translations` and translate them")
  endif()
endif()
