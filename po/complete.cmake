# cmake -DMSGFMT=… -DMSGCMP=… -DPO=<lang.po> -DTEMPLATE=<pot> -P complete.cmake
# Fails unless PO translates every text of TEMPLATE, with nothing fuzzy or
# empty and every format as the original's.
execute_process(COMMAND "${MSGFMT}" --check --statistics -o /dev/null "${PO}"
                RESULT_VARIABLE result ERROR_VARIABLE statistics)
message("${statistics}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msgfmt --check refuses ${PO}")
endif()
if(statistics MATCHES "fuzzy|untranslated")
  message(FATAL_ERROR "${PO} has fuzzy or untranslated texts")
endif()
# Without --use-fuzzy and --use-untranslated, only real translations count.
execute_process(COMMAND "${MSGCMP}" "${PO}" "${TEMPLATE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PO} lacks texts of ${TEMPLATE}")
endif()
