type thing extends thing
type other extends nosuch
native N takes thing t returns other
function F takes thing t returns other
    return N(t)
endfunction
function G takes nothing returns nothing    call F(null)
endfunction