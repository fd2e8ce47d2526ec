globals
    integer n = 019 + 0x + $ + 1. + 'abc' + 'abcde fgh'
    real r = 1.2.3 + .5 + 0. + 12ab + 1e5
endglobals
!x #% = == === != <= >= €
    string s = "esc \q \" and
across lines
unterminated