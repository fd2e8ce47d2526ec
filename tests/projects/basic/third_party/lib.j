this is not checked at all
