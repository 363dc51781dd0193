# Fails unless every file named in QV_PRODUCTS (a ;-list of paths) exists.
#   cmake -DQV_PRODUCTS=a;b -P CheckProducts.cmake
foreach(product IN LISTS QV_PRODUCTS)
  if(NOT EXISTS "${product}")
    message(FATAL_ERROR "missing product: ${product}")
  endif()
endforeach()
