# cmake -DMSGMERGE=… -DTEMPLATE=<pot> -DPO_DIR=<folder> -P merge.cmake
# Brings each translation up to the template: new texts empty, changed ones fuzzy.
file(GLOB po_files "${PO_DIR}/*.po")
foreach(po IN LISTS po_files)
  execute_process(COMMAND "${MSGMERGE}" --quiet --update --backup=none --no-wrap --sort-by-file "${po}" "${TEMPLATE}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "msgmerge failed on ${po}")
  endif()
endforeach()
