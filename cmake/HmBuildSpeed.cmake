# Build-time helpers: a compiler cache and a faster linker when the machine
# has them, and the precompiled Qt headers every library and test shares.
# None of this changes what is built.

# ccache, unless a launcher was chosen already (on the command line or in the
# environment, which CMake reads into the same variables). GCC's precompiled
# headers are cached only when ccache is told not to worry about the macros
# and time stamps they hold.
if(NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(HM_CCACHE ccache)
  if(HM_CCACHE)
    set(hm_launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${HM_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${hm_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${hm_launcher})
    message(STATUS "Compiler cache: ${HM_CCACHE}")
  endif()
endif()

# lld links the test programs (static libraries with debug information)
# several times faster than the default linker, unless a linker was chosen.
if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-fuse-ld=")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" HM_HAVE_LLD)
  if(HM_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# hm_precompile_qt(<target> CORE|WIDGETS|TEST): the Qt headers of the layer
# the target belongs to, compiled once per target.
set(HM_PCH_CORE <QByteArray> <QDateTime> <QDebug> <QList> <QObject> <QString> <QStringList> <QVariant>
  <QVector> <QTimer> <QHash> <QMap> <QElapsedTimer>)
set(HM_PCH_WIDGETS ${HM_PCH_CORE} <QWidget> <QDialog> <QTableWidget> <QLineEdit> <QComboBox> <QLabel>
  <QPushButton> <QPainter> <QApplication>)
function(hm_precompile_qt target kind)
  target_precompile_headers(${target} PRIVATE ${HM_PCH_${kind}})
endfunction()
