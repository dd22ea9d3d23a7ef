# kalto_core must stay free of the window system. Linking QtCore alone does not
# ensure that: Qt's include root is on the path, so <QtWidgets/QWidget> would
# still be found. For the core's own sources, a folder searched before Qt's
# holds a header of the same name for every Qt GUI and Qt Widgets header, and
# each of them stops the compilation.
function(kalto_guard_core_includes target)
  set(guard_dir ${PROJECT_BINARY_DIR}/core-include-guard)
  foreach(module Gui Widgets)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir ${dirs})
      get_filename_component(name ${dir} NAME)
      if(NOT name STREQUAL "Qt${module}")
        continue()
      endif()
      file(GLOB headers RELATIVE ${dir} ${dir}/*)
      foreach(header ${headers})
        if(IS_DIRECTORY ${dir}/${header})
          continue()
        endif()
        set(poison ${guard_dir}/Qt${module}/${header})
        if(NOT EXISTS ${poison})
          file(WRITE ${poison}
            "#error \"kalto_core needs no window system: Qt${module}/${header} belongs in kalto_gui\"\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  # BEFORE and not SYSTEM: searched ahead of Qt's own system include folders.
  target_include_directories(${target} BEFORE PRIVATE ${guard_dir})
endfunction()
