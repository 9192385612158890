# The layers of the program are libraries, and a layer's headers are found
# only through the include directory that its library hands to the targets
# linking it: a folder of links to the layer's own headers under their usual
# path (layers/sarvello_model/model/Timetable.h). The source tree itself is on
# no include path of the layers, so a file that includes a header of a layer
# its library does not link (writers/ including db/, say) does not compile.
#
# sarvello_layer(TARGET FOLDER): gives TARGET the headers of FOLDER (only
# those directly in it: app/ does not hand out app/desktop/).
function(sarvello_layer target folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
