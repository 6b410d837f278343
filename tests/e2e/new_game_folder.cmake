# include(new_game_folder.cmake), then new_game_folder(BOOT_PREFIX CODE):
# WORK made anew with a game folder (start-up ini of the game "E2EGame" with
# a boot name of its own, the code file as code.ain), a home folder and a
# folder for frames; sets game, home and frames.
macro(new_game_folder boot_prefix code)
  file(REMOVE_RECURSE "${WORK}")
  set(game "${WORK}/game")
  set(home "${WORK}/home")
  set(frames "${WORK}/frames")
  file(MAKE_DIRECTORY "${game}" "${home}" "${frames}")
  string(MD5 boot "${WORK}")
  file(WRITE "${game}/TovarStart.ini" "GameName = \"E2EGame\"\nBootName = \"${boot_prefix}${boot}\"\n")
  file(COPY_FILE "${code}" "${game}/code.ain")
endmacro()
