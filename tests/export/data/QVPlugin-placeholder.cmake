# Quorvel QVPlugin.cmake placeholder.
# The real qv_add_plugin helper was not copied at export time: the
# designer found no CLAP headers with the helper beside them. The
# helper is lib/cmake/qv/QVPlugin.cmake in the Quorvel Designer's
# folder, beside its include/clap/; the designer takes the CLAP
# headers from the folder the environment variable QV_CLAP_INCLUDE_DIR
# names (and the helper from ../lib/cmake/qv/ beside it), else from
# the include/ folder beside its own bin/. Set QV_CLAP_INCLUDE_DIR and
# export again, or copy the helper into this folder and reconfigure;
# the .clap then builds only with -DQV_CLAP_INCLUDE_DIR=<folder holding
# clap/clap.h>.
message(FATAL_ERROR "QVPlugin.cmake missing: copy it from the Quorvel SDK (lib/cmake/qv/QVPlugin.cmake in the Quorvel Designer's folder) into cmake/, or set QV_CLAP_INCLUDE_DIR to the designer's include folder and export again")
