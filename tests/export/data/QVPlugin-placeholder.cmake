# Quorvel QVPlugin.cmake placeholder.
# The real qv_add_plugin helper was not copied at export time
# (SDK location unknown). Copy engine/Plugin/cmake/QVPlugin.cmake
# from the Quorvel repo into this folder and reconfigure.
message(FATAL_ERROR "QVPlugin.cmake missing: copy it from the Quorvel SDK (engine/Plugin/cmake/QVPlugin.cmake)")
