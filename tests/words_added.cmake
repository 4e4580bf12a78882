# The English words with one word of failure more, "fizzles", into OUT:
# cmake -DIN=en.txt -DOUT=dir/en.txt -P words_added.cmake
file(READ "${IN}" words)
file(WRITE "${OUT}" "${words}failures fizzles\n")
